#pragma once

// The small pictures of the domain area (page captions, navigation entries,
// tabs, the connection pages), drawn once and kept.

#include <QPixmap>

namespace ok::console {

// Picture ids, named after what they show.
enum class DomainPicture {
    Dashboard,   // page 0 and its navigation entry
    Report,      // the report pages
    Domain,      // the connection settings
    Email,       // the e-mail account
    Alert,       // the alert configuration
    Schedule,    // the scheduled reports
    Tab,         // every domain tab
    DomainLarge  // the 40 x 36 picture of the connection pages
};

QPixmap DomainPixmap(DomainPicture picture);

}  // namespace ok::console
