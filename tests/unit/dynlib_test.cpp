// Libraries loaded at run time: found functions are callable, anything missing is nullptr.
#ifndef _WIN32
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DynamicLibrary, BoundFunctionIsCallable) {
  void* libc = platform::openLibrary("libc.so.6");
  ASSERT_NE(libc, nullptr);
  // The pointer type is taken from the declaration of strlen, so the bound address is called with
  // the matching signature.
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(platform::bindSymbol(libc, "strlen", length));
  EXPECT_EQ(length("ondix"), 5u);
}

TEST(DynamicLibrary, MissingLibraryOrSymbolGivesNothing) {
  EXPECT_EQ(platform::openLibrary("libondix-absent.so.0"), nullptr);
  EXPECT_EQ(platform::librarySymbol(nullptr, "strlen"), nullptr);
  void* libc = platform::openLibrary("libc.so.6");
  ASSERT_NE(libc, nullptr);
  // Starting from a valid address shows that a failed bind resets the pointer to nullptr and does
  // not leave the old value behind.
  decltype(&std::strlen) absent = &std::strlen;
  EXPECT_FALSE(platform::bindSymbol(libc, "ondix_absent_function", absent));
  EXPECT_EQ(absent, nullptr);
}

}  // namespace
#endif
