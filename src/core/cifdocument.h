// The window's CIF import as a function: a document with the structure in one phase, as
// "From CIF" fills it, for tools without a window.
#pragma once

#include <string>
#include <vector>

#include "pcrdocument.h"

namespace qv {

struct CifDocumentResult {
    bool ok = false;
    PcrDocument document;
    // The closing box of the window's import, or why nothing was imported (UTF-8).
    std::string text;
};

// Imports the CIF at path into phase (from 1) of templ, or of a new document when templ
// is null; block names the data block of a file with several (empty: the first).
CifDocumentResult DocumentFromCif(const std::string& path, const PcrDocument* templ, int phase,
                                  const std::string& block = "");

}  // namespace qv
