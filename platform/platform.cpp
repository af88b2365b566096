/*
 * Checks an address's scheme prefix before openWebPage ever sees it.
 */
#include "platform/platform.h"

#include "base/textutil.h"

bool Platform::openUrl(const std::string& url) {
    if (!startsWithFolded(url, "http://") && !startsWithFolded(url, "https://"))
        return false;
    return openWebPage(url);
}
