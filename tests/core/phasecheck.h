// A check shared by the core tests: which phase the window names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "form1.h"

namespace qv::test {

// Checks that the fields, both selectors and the three captions all name phase n.
inline void ExpectShowsPhase(const TForm1& f, int n) {
    const std::string number = std::to_string(n);
    EXPECT_EQ(f.FCurrentPhase, n);
    EXPECT_EQ(f.RadioGroup1.ItemIndex(), n - 1);
    EXPECT_EQ(f.RadioGroup2.ItemIndex(), n - 1);
    EXPECT_EQ(f.GroupBox6.Text(), "Phase " + number);
    EXPECT_EQ(f.GroupBox7.Text(), "Crystallographic parameters for Phase " + number);
    EXPECT_EQ(f.Label115.Text(), "Phase " + number);
}

}  // namespace qv::test
