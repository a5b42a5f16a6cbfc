// Every event of a control reaches its handler through guarded(): an error of the tables that
// the handler did not answer itself must not run into Qt's event loop, which would end the
// program. It ends the command with a German message instead.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "ui/Playerlos.h"

namespace qv {

inline void tellUnansweredError(Playerlos& w, const std::exception& e) {
    w.services.dialogs->stopMessage(
        QStringLiteral("Der Befehl wurde abgebrochen:\n%1").arg(QString::fromUtf8(e.what())),
        QStringLiteral("QV Player"));
}

template <class Handler>
auto guarded(Playerlos* w, Handler handler) {
    return [w, handler](auto&&... args) {
        try {
            // Qt hands a signal's arguments on; a handler that takes none ignores them.
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (const std::exception& e) {
            tellUnansweredError(*w, e);
        }
    };
}

}  // namespace qv
