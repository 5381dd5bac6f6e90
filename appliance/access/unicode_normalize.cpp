// Fernlink_Curl::UnicodeDataNormalize through ICU's normalisers.
#include "fernlink/fernlink_curl.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

// FORM 1 selects NFC and 2 selects NFD; with another form, or when ICU reports a failure, TEXT
// comes back unchanged. The normalisers are ICU's own shared instances and must not be deleted.
std::string Fernlink_Curl::UnicodeDataNormalize(const std::string& text, int form) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = form == 1   ? icu::Normalizer2::getNFCInstance(status)
                                         : form == 2 ? icu::Normalizer2::getNFDInstance(status)
                                                     : nullptr;
    if (normalizer == nullptr || U_FAILURE(status)) return text;
    const icu::UnicodeString normalized = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}
