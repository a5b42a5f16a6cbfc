#include "logic/sites.h"

#include <array>

namespace sites {

namespace {

constexpr int kSiteCount = 6;

// The cover-search site and the download site are not settled yet: their reserved names
// make the browser report them as unreachable instead of sending users to a stranger's site.
std::array<Origin, kSiteCount> builtInOrigins() {
    return {{
        {"https", "covers.qvplayer.example"},  // CoverSearch
        {"https", "www.surfmusik.de"},         // Surfmusik
        {"https", "www.liveradio.de"},         // Liveradio
        {"https", "www.radio.de"},             // RadioDe
        {"https", "www.last.fm"},              // LastFm
        {"https", "www.qvplayer.example"},     // Download
    }};
}

std::array<Origin, kSiteCount>& origins() {
    static std::array<Origin, kSiteCount> table = builtInOrigins();
    return table;
}

QString path(Site site) {
    switch (site) {
    case Site::Surfmusik: return QStringLiteral("/bundesland.htm");
    case Site::Liveradio: return QStringLiteral("/");
    case Site::RadioDe: return QStringLiteral("/");
    case Site::CoverSearch:  // the query follows in coverSearchAddress
    case Site::LastFm:
    case Site::Download: return QString();
    }
    return QString();
}

QByteArray originText(Site site) {
    const Origin& o = origins()[static_cast<int>(site)];
    return (o.scheme + QStringLiteral("://") + o.host).toUtf8();
}

}  // namespace

Origin origin(Site site) { return origins()[static_cast<int>(site)]; }

void setOrigin(Site site, const Origin& o) { origins()[static_cast<int>(site)] = o; }

void resetOrigins() { origins() = builtInOrigins(); }

QUrl address(Site site) { return QUrl::fromEncoded(originText(site) + path(site).toUtf8(), QUrl::StrictMode); }

QUrl coverSearchAddress(const QString& term) {
    const QByteArray encoded = originText(Site::CoverSearch) +
                               "/?Module=ExtendedSearch&SearchString=" + QUrl::toPercentEncoding(term);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

}  // namespace sites
