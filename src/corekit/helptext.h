#pragma once
// Layout of help texts and of the help listing.
#include <string>
#include <vector>

namespace corekit {

// A command's help text made ready for printing: tabs become three blanks, and the
// common indentation of the considered lines is removed (all lines when the text
// begins with a line break, which is dropped; otherwise all but the first line; a
// blank line counts as indentation 0). Wrapping is left to the message output.
std::string formatHelp(const std::string& text);

// The words in columns (column by column, two blanks apart) fitting `width`; each row
// ends with a line break. Empty when there are no words.
std::string columnize(const std::vector<std::string>& words, int width);

// A heading, a ruler of '=' under it, and the words in columns; empty when no words.
std::string topicBlock(const std::string& heading, const std::vector<std::string>& words,
                       int width);

}  // namespace corekit
