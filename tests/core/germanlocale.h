// The German locale for a test's lifetime: printf writes "0,5" there, which the number
// rules must not notice. Both the C and the C++ global locale change; "C" comes back at
// the end of the scope.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>

namespace qv::test {

class GermanLocale {
public:
    GermanLocale() : installed_(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        if (installed_)
            std::locale::global(std::locale("de_DE.UTF-8"));
        else
            std::setlocale(LC_ALL, "C");
    }
    ~GermanLocale() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    bool Installed() const { return installed_; }

private:
    bool installed_;
};

}  // namespace qv::test

// Skips the test where the machine lacks the locale; fails instead where the run requires
// it (QV_REQUIRE_DE_LOCALE, as the test script sets).
#define QV_SKIP_WITHOUT(locale)                                                                           \
    if (!(locale).Installed()) {                                                                          \
        if (std::getenv("QV_REQUIRE_DE_LOCALE")) FAIL() << "de_DE.UTF-8 is not installed";              \
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";                                                   \
    }
