#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "platform/boot/boot.h"

namespace {

using Sector = std::array<unsigned char, 512>;

// A sector whose every byte is distinct from its neighbours, so any byte the
// boot code should not touch shows when it changed.
Sector patterned() {
    Sector s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i * 7 + 3);
    return s;
}

bool contains(const Sector& s, std::string_view text) {
    return std::search(s.begin(), s.end(), text.begin(), text.end()) != s.end();
}

struct Case {
    boot::System system;
    const char* name;
    std::string_view must_hold;  // a text the code of this system uses
};

const Case kCases[] = {
    {boot::System::None, "none", "Not a system disk"},
    {boot::System::MsDos, "msdos", "IBMBIO  COM"},
    {boot::System::MsDos7, "msdos7", "IO      SYS"},
    {boot::System::FreeDos, "freedos", "KERNEL  SYS"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BootCode : public ::testing::TestWithParam<Case> {};

TEST_P(BootCode, KeepsTheBpbAndJumpsOverIt) {
    Sector s = patterned();
    const Sector before = s;
    boot::write_boot_code(GetParam().system, s.data());
    for (std::size_t i = 3; i < 62; ++i) EXPECT_EQ(s[i], before[i]) << "BPB byte " << i;
    EXPECT_EQ(s[0], 0xEB);  // jmp short to offset 62: 2 + 0x3C
    EXPECT_EQ(s[1], 0x3C);
    EXPECT_EQ(s[2], 0x90);
    EXPECT_EQ(s[510], 0x55);
    EXPECT_EQ(s[511], 0xAA);
    EXPECT_NE(s[62], before[62]);  // code starts right after the BPB
}

TEST_P(BootCode, WritesThisSystemsCode) {
    Sector s = patterned();
    boot::write_boot_code(GetParam().system, s.data());
    EXPECT_TRUE(contains(s, GetParam().must_hold));
    // Every system's code differs from every other's.
    for (const Case& other : kCases) {
        if (other.system == GetParam().system) continue;
        Sector o = patterned();
        boot::write_boot_code(other.system, o.data());
        EXPECT_FALSE(std::equal(s.begin() + 62, s.begin() + 510, o.begin() + 62)) << other.name;
    }
}

TEST_P(BootCode, SameResultWhateverWasThere) {
    Sector a = patterned();
    Sector b{};
    std::copy(a.begin() + 3, a.begin() + 62, b.begin() + 3);
    boot::write_boot_code(GetParam().system, a.data());
    boot::write_boot_code(GetParam().system, b.data());
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Systems, BootCode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
