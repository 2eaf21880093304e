#pragma once

#include <QUrl>

#include <functional>

namespace parvolo::desktop {

using UrlHandler = std::function<void(const QUrl &)>;

// Opens the address in the default browser. A handler set with
// setUrlHandler() receives it instead; in test builds the environment
// variable KEL_TEST_URL_LOG names a file to which every address is appended
// as one line instead of opening it.
void openUrl(const QUrl &url);

// Replaces the opener; an empty handler restores the default browser.
void setUrlHandler(UrlHandler handler);

} // namespace parvolo::desktop
