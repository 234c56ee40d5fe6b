#include "usb_id/usb_id_list.h"

#include <gtest/gtest.h>

namespace {

TEST(UsbIdListTest, ParsesListsOfHexadecimalPairs) {
    EXPECT_EQ(ParseUsbIdList("04b4:8613"), (std::vector<UsbId>{{0x04b4, 0x8613}}));
    EXPECT_EQ(ParseUsbIdList("04B4:8613,1:ffff"),
              (std::vector<UsbId>{{0x04b4, 0x8613}, {0x0001, 0xffff}}));
}

TEST(UsbIdListTest, RefusesAnythingElse) {
    for (const char* text :
         {"", ",", "04b4", "04b4:", ":8613", "04b4:8613,", ",04b4:8613", "04b4:86131", "0x4b4:8613",
          "04b4:-1", " 04b4:8613", "04b4:8613 ", "04b4;8613", "04b4:8613:1", "g4b4:8613"}) {
        EXPECT_FALSE(ParseUsbIdList(text)) << '"' << text << '"';
    }
}

TEST(UsbIdListTest, FormatsAsItParses) {
    const std::vector<UsbId> ids = {{0x04b4, 0x8613}, {0x0001, 0xabcd}};
    EXPECT_EQ(FormatUsbIdList(ids), "04b4:8613,0001:abcd");
    EXPECT_EQ(ParseUsbIdList(FormatUsbIdList(ids)), ids);
    EXPECT_EQ(FormatUsbIdList(DefaultUsbIds()), "04b4:8613");
}

}  // namespace
