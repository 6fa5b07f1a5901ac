#include "code_page_437_characters.hpp"
#include "core_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <iconv.h>

namespace kestrow {
namespace {

// The program converts code page 437 by its own table; glibc's CP437 converter must agree with
// it, byte for byte and key for key. Built for the machine's own system only: a cross build's C
// library has no character set modules to load, and a static program could not load them.
const iconv_t noConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
constexpr std::size_t conversionFailed = static_cast<std::size_t>(-1);

const char* const noGlibcConverter =
    "glibc's CP437 converter cannot be loaded here (iconv_open fails: its character set "
    "modules are missing), so there is nothing to hold the table against; the core's tests "
    "hold it against its own listing";

// An iconv converter that closes itself.
struct Converter {
    Converter(const char* to, const char* from) : handle(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (handle != noConverter)
            ::iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t handle;
};

// What the program's key reading gave when glibc converted for it: one whole character's bytes
// to exactly one code page 437 byte, else 0.
int glibcCodeOfKey(const Converter& converter, std::string_view character)
{
    ::iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    char* input = const_cast<char*>(character.data()); // iconv only reads it
    std::size_t inputLeft = character.size();
    char code = 0;
    char* output = &code;
    std::size_t outputLeft = 1;
    std::size_t result = ::iconv(converter.handle, &input, &inputLeft, &output, &outputLeft);
    if (result == conversionFailed || inputLeft != 0 || outputLeft != 0)
        return 0;
    return static_cast<unsigned char>(code);
}

TEST(CodePage437, EveryByteIsTheCharacterGlibcGivesIt)
{
    Converter toUtf8("UTF-8", "CP437");
    if (toUtf8.handle == noConverter)
        GTEST_SKIP() << noGlibcConverter;
    for (int code = 0; code < 256; ++code) {
        std::string byte(1, static_cast<char>(code));
        ::iconv(toUtf8.handle, nullptr, nullptr, nullptr, nullptr);
        char* input = byte.data();
        std::size_t inputLeft = 1;
        std::array<char, 8> converted{};
        char* output = converted.data();
        std::size_t outputLeft = converted.size();
        ASSERT_NE(::iconv(toUtf8.handle, &input, &inputLeft, &output, &outputLeft), conversionFailed) << code;
        EXPECT_EQ(cp437ToUtf8(byte), std::string(converted.data(), converted.size() - outputLeft)) << code;
    }
}

// Every character, every sequence of one or two bytes, every three bytes that start with a
// three-byte lead, and four-byte leads with the edges of the continuation bytes: well-formed,
// overlong, surrogates, beyond U+10FFFF, cut short, too long.
TEST(CodePage437, EveryKeyIsTheCodeGlibcGivesIt)
{
    Converter fromUtf8("CP437", "UTF-8");
    if (fromUtf8.handle == noConverter)
        GTEST_SKIP() << noGlibcConverter;
    std::size_t differences = 0;
    const auto check = [&](std::string_view bytes) {
        const int expected = glibcCodeOfKey(fromUtf8, bytes);
        if (utf8ToCp437(bytes) != expected && ++differences <= 20) {
            std::string shown;
            for (char byte : bytes)
                shown += ::testing::PrintToString(static_cast<unsigned>(static_cast<unsigned char>(byte))) + " ";
            ADD_FAILURE() << "bytes " << shown << "give " << utf8ToCp437(bytes) << ", glibc " << expected;
        }
    };
    check("");
    for (char32_t character = 0; character <= 0x10FFFF; ++character) {
        if (character < 0xD800 || character > 0xDFFF)
            check(testing::utf8Of(character));
    }
    std::string bytes;
    for (int first = 0; first < 256; ++first) {
        bytes.assign(1, static_cast<char>(first));
        check(bytes);
        for (int second = 0; second < 256; ++second) {
            bytes.assign({static_cast<char>(first), static_cast<char>(second)});
            check(bytes);
        }
    }
    for (int first = 0xE0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            for (int third = 0; third < 256; ++third) {
                bytes.assign({static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)});
                check(bytes);
            }
        }
    }
    const std::vector<int> edges = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC3, 0xFF};
    for (int first = 0xF0; first < 256; ++first) {
        for (int second : edges) {
            for (int third : edges) {
                for (int fourth : edges) {
                    bytes.assign({static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                                  static_cast<char>(fourth)});
                    check(bytes);
                    check(bytes + "\x80");
                }
            }
        }
    }
    // Two whole characters are no key.
    check("\xC3\xA4\xC3\xA4");
    check("\xE2\x96\x91\x41");
    EXPECT_EQ(differences, 0u);
}

} // namespace
} // namespace kestrow
