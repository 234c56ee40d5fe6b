// Marks the calls in which umockdev sends uevents to its clients from this thread, so that a
// client that goes away meanwhile cannot abort the whole process (uevent_sending.cpp says how).
#pragma once

class UeventSending {
public:
    UeventSending();
    ~UeventSending();
    UeventSending(const UeventSending&) = delete;
    UeventSending& operator=(const UeventSending&) = delete;
};
