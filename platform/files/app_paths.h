// Where the suite's folders are: application group containers, the
// application bundle, and paths fixed below the applications folder.
//
//   group container  $CORVANE_GROUP_CONTAINERS/<identifier>
//                    (default $HOME/Library/Group Containers/<identifier>)
//   group folder     <container>/Library/Application Support/
//   bundle           $CORVANE_BUNDLE_ROOT, else the bundle that holds the
//                    running program as <bundle>/Contents/MacOS/<program>
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The container folder of the application group IDENTIFIER, without a
// trailing "/". It is created (with its parents) when missing, as the
// platform's container lookup does. "" when the identifier is empty or not a
// single path component ("/", ".", ".."), or when the folder cannot be made.
std::string groupContainerPath(std::string_view identifier);

// groupContainerPath(identifier) + "/Library/Application Support/", or "" when
// there is no container. The folder itself is not created.
std::string groupFolderPath(std::string_view identifier);

// The suite's group folder: groupFolderPath() of the identifier that the text
// "app_group_name" of the bundle's Contents/Resources/Config/setting.json
// names; "" when there is none.
std::string appGroupFolderPath();

// The user's home folder: $HOME, else the password database's entry of the
// user; "" when neither names one.
std::string homeFolderPath();

// The application bundle folder (the one that holds Contents/), without a
// trailing "/"; "" when CORVANE_BUNDLE_ROOT is unset and the program does not
// lie in a bundle.
std::string bundleRoot();

// bundleRoot() + "/Contents/" + RELATIVE ("Info.plist",
// "Resources/Config/setting.json", ...); "" without a bundle.
std::string bundleContentsPath(std::string_view relative);

// A path the system fixes below "/Applications" ("/Applications/X.app/..."),
// with that folder taken from fixedPath("applications"). Other paths come back
// unchanged.
std::string applicationsPath(std::string_view path);

}  // namespace platform
