/*
 * Checks a string map that folds the case of a key when a value is set or looked up, and that
 * keeps its entries in the order their keys were first set. Membership and removal compare the key
 * as given with the folded one stored, so callers must pass those the folded form.
 */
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
  // Folds to the stored bufferms: the value becomes 60, but the entry keeps its first place.
  d.set("BUFFERMS", "60");
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"bufferms", "autostart", "buffers"}));
  std::vector<AttrDict::Entry> entries(d.begin(), d.end());
  EXPECT_EQ(entries, (std::vector<AttrDict::Entry>{
                         {"bufferms", "60"}, {"autostart", ""}, {"buffers", "6"}}));
  // Letters outside ASCII fold too, by the Unicode rules.
  d.set("GER\xC3\x84T", "x");  // "GERÄT"
  // As contains does not fold, this shows that the stored key was folded.
  EXPECT_TRUE(d.contains("ger\xC3\xA4t"));
  EXPECT_EQ(d.get("Ger\xC3\xA4t"), "x");
  EXPECT_EQ(d.field("\xCE\xA3\xCE\xA4"), std::nullopt);  // "ΣΤ": absent, no failure
  d.set("\xCE\xA3\xCE\xA4", "greek");
  EXPECT_EQ(d.field("\xCF\x82\xCF\x84"), "greek");  // "ςτ": final sigma folds to σ
}
