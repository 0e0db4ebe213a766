// SPDX-License-Identifier: MIT
// A desktop's state for tests, fuzzing and benchmarks: present unless told otherwise.
#pragma once

#include "peer/acceptor.h"

#include <string>

namespace dm::peer::test {

class Desk : public DeskState {
public:
    bool away = false;
    std::string text = "away";
    bool absent() const override { return away; }
    std::string absenceText() const override { return text; }
};

} // namespace dm::peer::test
