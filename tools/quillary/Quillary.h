#pragma once

#include <QStringList>

namespace ok::mail {

// The external mail program. ARGS as it gets them: argument 0 (the starting
// program's path), the mode "MAIN" (the console's job file
// emaildatafileforMain, the body quoted in argument 2) or "SCH" (the
// scheduler's job file emaildatafile, the HTML body in line 10). Reads the job
// file its starter hands over open (by name from <data root>/Temp
// Data/maildata only when started without one and no other account can write
// there), attaches only regular files below the folder the starter made for
// the mail's files (handed over open; a descriptor that is not the folder its
// variable names stops the mail), and sends through the SMTP core.
// Returns the exit code: 1 sent, 2 not sent, 3 no usable job, 4 not sent
// because the mail server did not answer in time (every try). "--help" or
// "--version" in place of the mode is answered with exit code 0, any other
// option refused with 2; neither reads a job.
int QuillaryMain(const QStringList& args);

}  // namespace ok::mail
