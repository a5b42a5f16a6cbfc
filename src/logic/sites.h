// The web addresses of the internet window. Scheme and host of each site are settings of the
// system, kept here and nowhere else; the paths and the cover-search query are fixed.
#pragma once

#include <QString>
#include <QUrl>

namespace sites {

enum class Site {
    CoverSearch,  // "Cover Laden"
    Surfmusik,    // "Surfmusik": an internet-radio directory
    Liveradio,    // "Liveradio": an internet-radio portal
    RadioDe,      // "Radio de": a second internet-radio portal
    LastFm,       // "Last FM": a music site
    Download,     // "Software Download": the program's download site
};

struct Origin {
    QString scheme;
    QString host;  // may carry a port: "127.0.0.1:8080"
};

// The origin of a site. Tests point them at a server of their own.
Origin origin(Site site);
void setOrigin(Site site, const Origin& origin);
// Back to the built-in origins.
void resetOrigins();

// The fixed address a site button opens: origin followed by the site's path.
QUrl address(Site site);

// The cover-search address for a search term (UTF-8). The term is percent-encoded as a
// query value, so that "&", "#", "+" and blanks reach the site as part of the term.
QUrl coverSearchAddress(const QString& term);

}  // namespace sites
