// Quillon's local user accounts: the SQL table "user" in the group's
// Config/user_db.sqlite3, with enciphered passwords.
//
//   user (user_name text not null primary key, password text not null, modify_time text)
//
// Records are dictionaries {"user_name", "password", "modify_time"}; the
// password is plain in inputs and results and stored as the cipher text of
// the password scheme (platform/crypto/password_cipher.h). Every call returns
// a DbResult (dbo_base_table.h); this table's own argument checks give
// "error_code" -1:
//
//   "user_name or password field cannot be null."       insert
//   "user_name field cannot be empty."                  update, delete_, delete_before, list_one
//   "password field cannot be empty."                   delete_before
//   "password or modify_time  field cannot be empty."   update with neither field
//   "password cannot be enciphered."                    insert, update without a host identity
//   "data not found"                                    list_one (no row, or the query failed)
//   "where field is not correct." / "order_by field is not correct."   list
//
// Passwords have no length limit here (the cipher works on whole texts).
#pragma once

#include "apps/quillon/dbo_base_table.h"
#include "platform/crypto/password_cipher.h"

#include <memory>
#include <string>

// The default account's password: the setting CORVANE_DEFAULT_ACCOUNT_PASSWORD
// when it is set and not empty, else "qerno".
std::string defaultAccountPassword();

class DBManager : public dbo_base_table {
public:
    static constexpr int kCheckFailed = -1;

    // The table object "user_db" (columns user_name, password, modify_time,
    // all "text") with a cipher of its own. CLOCK stamps the default account
    // and paces waits for a locked file.
    explicit DBManager(platform::Clock& clock = platform::systemClock());

    // When the file is missing: the table and the default account ("admin",
    // defaultAccountPassword(), now). The CREATE's result, or the default
    // account's insert when that failed. When the file exists: {"error": ""}
    // only, and nothing is looked at or changed.
    DbResult create();
    DbResult insertDefaultData();

    // The account RECORD; "modify_time" is "" when missing.
    DbResult insert(const nlohmann::json& record);
    // The password and/or the modify time of RECORD's account, both in one
    // statement when both are given. No matching row is no failure.
    DbResult update(const nlohmann::json& record);
    // The account "user_name" of RECORD ("delete" is taken in C++).
    DbResult delete_(const nlohmann::json& record);
    // Every account whose name sorts at or before RECORD's "user_name" and
    // whose stored text is RECORD's "password" as given (not enciphered).
    DbResult delete_before(const nlohmann::json& record);
    // RECORD's account with its plain password, plus "error" "" and "n" 1.
    DbResult list_one(const nlohmann::json& record);
    // The accounts that FILTER picks, with plain passwords and "n" (when rows
    // came): "where" and "order_by" in the forms of sql_filter.h, "limit" and
    // "offset" taken when their whole number is above 0 (an offset only
    // counts after a limit: SQLite refuses it alone).
    DbResult list(const nlohmann::json& filter);

    platform::crypto::PasswordCipher& AES() const { return *AES_; }
    void setAES(std::shared_ptr<platform::crypto::PasswordCipher> cipher) { AES_ = std::move(cipher); }

private:
    // ROW with its stored password deciphered ("" when it does not decipher).
    nlohmann::json plainRow(nlohmann::json row) const;
    // The current local time as "yyyy-MM-dd hh:mm:ss" (12-hour hours).
    std::string now() const;

    std::shared_ptr<platform::crypto::PasswordCipher> AES_;
};
