/*
 * Tests a request path against a rule and checks that the rule's values are usable.
 */
#include "tools/updateserver/FaultRule.h"

#include <stdexcept>

namespace zorvan::tools {

bool FaultRule::Matches(std::string_view path) const {
    // A plain text prefix, not a folder match: "/a" also matches "/ab".
    return pathPrefix.empty() || pathPrefix == "/" || path.starts_with(pathPrefix);
}

void FaultRule::Validate() const {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(failureRate >= 0 && failureRate <= 1)) throw std::invalid_argument("failure rate must be within 0..1");
    if (failStatus < 100 || failStatus > 599) throw std::invalid_argument("fail status must be an HTTP status");
    if (status != 0 && (status < 100 || status > 599)) throw std::invalid_argument("status must be an HTTP status");
    if (delay.count() < 0) throw std::invalid_argument("delay cannot be negative");
    if (stallAfterBytes && delay.count() == 0) throw std::invalid_argument("a stall needs a delay");
}

}  // namespace zorvan::tools
