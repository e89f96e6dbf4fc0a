#include "corekit/attrdict.h"

#include <gtest/gtest.h>

#include "corekit/errors.h"

using corekit::AttrDict;

TEST(AttrDict, FoldsKeysForGetSetAndFieldsButNotForMembershipOrRemoval) {
  AttrDict d;
  d.set("Input", "Line 1");
  EXPECT_FALSE(d.contains("Input"));
  EXPECT_TRUE(d.contains("input"));
  EXPECT_EQ(d.get("Input"), "Line 1");
  EXPECT_EQ(d.get("INPUT"), "Line 1");
  EXPECT_EQ(d.field("Input"), "Line 1");
  EXPECT_EQ(d.field("Output"), std::nullopt);
  EXPECT_THROW(d.get("Output"), corekit::LookupError);

  d.set("INPUT", "Line 2");
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(d.get("input"), "Line 2");

  EXPECT_FALSE(d.remove("Input"));
  EXPECT_TRUE(d.contains("input"));
  EXPECT_TRUE(d.remove("input"));
  EXPECT_TRUE(d.empty());
}

TEST(AttrDict, GoesThroughStoredKeysInSettingOrder) {
  AttrDict d;
  d.set("BufferMs", "50");
  d.set("AutoStart", "");
  d.set("Buffers", "6");
  d.set("BUFFERMS", "60");
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"bufferms", "autostart", "buffers"}));
  std::vector<AttrDict::Entry> entries(d.begin(), d.end());
  EXPECT_EQ(entries, (std::vector<AttrDict::Entry>{
                         {"bufferms", "60"}, {"autostart", ""}, {"buffers", "6"}}));
  // Only ASCII letters fold; other bytes stay as they are.
  d.set("Gerät", "x");
  EXPECT_TRUE(d.contains("gerät"));
}
