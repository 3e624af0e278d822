// Any pattern file the program reads: FullProf's text formats and the instrument formats
// of xylib (Bruker RAW, XRDML, Philips UDF/RD, Rigaku, CPI, DBWS...).
#pragma once

#include <string>

#include "pattern.h"

namespace qv {

// Reads path as ReadPatternFile does; binary files and text layouts that FullProf's
// readers do not take go to xylib, which picks its format from the content and extension.
PatternResult ReadAnyPatternFile(const std::string& path, int ins);

}  // namespace qv
