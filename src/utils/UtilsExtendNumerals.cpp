/*
 * Small whole numbers come from a fixed table, and general values are handed to NumberToChinese.
 */
#include "src/utils/UtilsExtendNumerals.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

#include "src/utils/NumberToChinese.h"

namespace zorvan::UtilsExtend {

namespace {
const std::map<int, std::string>& NumberChineseDictionary() {
    // Built on the first call and shared by later ones.
    static const std::map<int, std::string> numberChineseDictionary = {
        {0, "零"}, {1, "一"}, {2, "二"}, {3, "三"}, {4, "四"}, {5, "五"},
        {6, "六"}, {7, "七"}, {8, "八"}, {9, "九"}, {10, "十"}};
    return numberChineseDictionary;
}
}  // namespace

std::string SingleNumberToChinese(int num) {
    const auto& table = NumberChineseDictionary();
    // find leaves the miss to be reported with the number: 10 succeeds, while 11 and -1 throw.
    auto it = table.find(num);
    if (it == table.end()) throw std::out_of_range(fmt::format("SingleNumberToChinese: no numeral for {}", num));
    return it->second;
}

std::string MultiNumberToChinese(double num) { return NumberToChinese::Convert(num); }

}  // namespace zorvan::UtilsExtend
