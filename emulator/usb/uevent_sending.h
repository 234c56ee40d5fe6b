// Marks the calls in which umockdev sends uevents to its clients from this thread, so that a
// client that goes away meanwhile cannot abort the whole process (uevent_sending.cpp says how).
// Its definitions replace connect() and sendmsg() for the whole program, so a program gets them
// only by naming the target fx2_replaces_connect_sendmsg where it is linked.
#pragma once

class UeventSending {
public:
    UeventSending();
    ~UeventSending();
    UeventSending(const UeventSending&) = delete;
    UeventSending& operator=(const UeventSending&) = delete;
};
