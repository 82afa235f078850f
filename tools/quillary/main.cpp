/*
 * Passes the command line to QuillaryMain and exits with its result.
 */
#include "quillary/Quillary.h"
#include "platform/BrokenPipe.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    ok::IgnoreBrokenPipe();
    QStringList args;
    // Starts at 0, so the program name stays first in the list.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return ok::mail::QuillaryMain(args);
}
