// A host that answers the window's dialogs from a script and records its message boxes.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form1.h"
#include "host.h"

namespace qv::test {

struct FakeHost : IHost {
    // Each dialog run takes the next answer; nullopt (or none left) cancels.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<std::string> offeredSaveNames;
    std::vector<std::string> offeredOpenNames;
    std::vector<std::pair<std::string, std::string>> warnings;  // text, title
    std::vector<std::pair<std::string, std::string>> infos;
    std::vector<std::string> errors;

    static bool Answer(std::deque<std::optional<std::string>>& q, TFileDialog& d) {
        if (q.empty()) return false;
        auto a = q.front();
        q.pop_front();
        if (!a) return false;
        d.FileName = *a;
        return true;
    }
    bool RunOpenDialog(TFileDialog& d) override {
        offeredOpenNames.push_back(d.FileName);
        return Answer(openAnswers, d);
    }
    bool RunSaveDialog(TFileDialog& d) override {
        offeredSaveNames.push_back(d.FileName);
        return Answer(saveAnswers, d);
    }
    void Warning(const std::string& text, const std::string& title) override { warnings.emplace_back(text, title); }
    void Information(const std::string& text, const std::string& title) override { infos.emplace_back(text, title); }
    void ErrorBox(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> shownPatterns;
    bool patternReadable = true;  // what ShowPattern answers
    bool ShowPattern(TForm1&, const std::string& dataFile) override {
        shownPatterns.push_back(dataFile);
        return patternReadable;
    }
};

// A window with its host, as the program starts it.
struct FormFixture {
    FakeHost host;
    TForm1 form{host};
};

}  // namespace qv::test
