// The user manager's state, shared by the user, e-mail and session code.
#pragma once

#include "tidecore/user_mgt.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

struct UserManager {
    std::string name;
    ErrorHandler* errorHandler = nullptr;
    UserDatabase db{};
    std::mutex mutex;
};

namespace tidecore::services {

// The block encoding's key: the setting CORVANE_USERDB_TEXT_KEY (at most 7
// characters), else "vob5860".
std::string userdbTextKey();

// The administrator's password of a new database: the setting
// CORVANE_ADMIN_PASSWORD, else "tolvemar".
std::string defaultAdminPassword();

// The text of a fixed field (up to its terminator or its width).
template <size_t N>
std::string_view fieldView(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string_view(field, n);
}

// TEXT cut to the field, with its terminator; the rest of the field zeroed.
template <size_t N>
void setField(char (&field)[N], std::string_view text, size_t max = N - 1) {
    const size_t n = std::min<size_t>({text.size(), max, N - 1});
    std::fill(field, field + N, '\0');
    std::copy(text.data(), text.data() + n, field);
}

}  // namespace tidecore::services
