// The helpers that read outside text, and the number formatters, on arbitrary bytes: each
// either answers or throws one of the documented exception types; anything else (a crash,
// another exception) is a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "src/utils/DESHelper.h"
#include "src/utils/NumberToChinese.h"
#include "src/utils/UtilsExtendEncoding.h"
#include "src/utils/UtilsExtendFormat.h"
#include "src/utils/UtilsExtendJson.h"
#include "src/utils/UtilsExtendNumerals.h"
#include "src/utils/UtilsExtendRichText.h"
#include "src/utils/UtilsExtendText.h"

using namespace zorvan;

namespace {

template <typename Call>
void Expect(Call call) {
    try {
        call();
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        DESHelper::SetKeys("12345678", "87654321");
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int gap = size > 0 ? data[0] % 8 : 1;

    Expect([&] { UtilsExtend::NumSplit(text); });
    Expect([&] { UtilsExtend::FindDigit(text); });
    Expect([&] { UtilsExtend::HexToColor(text); });
    Expect([&] { UtilsExtend::Base64ToBytes(text); });
    Expect([&] { DESHelper::DesDecrypt(text); });
    Expect([&] { NumberToChinese::ConvertInteger(text); });
    Expect([&] { NumberToChinese::ConvertDecimal(text); });
    UtilsExtend::NumStringDotLeft(text, gap);
    UtilsExtend::CharsetLengthCount(text);
    UtilsExtend::StringSplitByGap(text, gap);
    UtilsExtend::replaceAllDigt(text);
    UtilsExtend::DecodeJson<std::vector<int>>(text);
    UtilsExtend::DecodeJson<std::string>(text);
    UtilsExtend::MD5Encrypt(text);

    // The first 8 bytes also as an int64 and as a double (NaN, infinities and subnormals too).
    if (size >= 8) {
        int64_t whole;
        double real;
        std::memcpy(&whole, data, 8);
        std::memcpy(&real, data, 8);
        const int decimals = static_cast<int>(data[size - 1] % 24) - 2;
        UtilsExtend::NumShow(whole);
        UtilsExtend::NumShowChinese(whole);
        UtilsExtend::NumSplit(whole);
        UtilsExtend::NumNagtive(whole, "+", "-");
        Expect([&] { UtilsExtend::DotLeft(real, decimals); });
        Expect([&] { UtilsExtend::Round(real, decimals); });
        Expect([&] { NumberToChinese::Convert(real); });
        // Any integer of up to 12 digits reads.
        UtilsExtend::MultiNumberToChinese(static_cast<double>(whole % 1000000000000));
    }
    return 0;
}
