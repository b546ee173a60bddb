// TForm1 and files dropped on the window: a map opens as File > Open... opens it; flight logs
// and folders of them open the build dialog with them listed.
#include "app/Unit1.h"

#include "flightlog/LogReader.h"
#include "platform/Platform.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

// The local files a drag carries; empty when it carries anything else too.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

bool IsFlightLogOrFolder(const QString& path) {
    return QFileInfo(path).isDir() ||
           flightlog::IsFlightLogName(QFile::encodeName(path).toStdString());
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty()) return;
    event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    platform::Guarded([&] { FilesDropped(paths); });
}

void TForm1::FilesDropped(const QStringList& paths) {
    QStringList logs;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(logs), IsFlightLogOrFolder);
    // Anything else dropped with logs is no log to build from, and no map to open.
    if (!logs.isEmpty()) {
        OpenBuildDialog(logs);
        return;
    }
    if (Building()) {
        platform::ShowMessage(QStringLiteral("A map is being built. Let it finish, or cancel it, "
                                             "before opening another."));
        return;
    }
    if (paths.size() > 1) {
        platform::ShowMessage(
            QStringLiteral("Drop one map at a time: %1 files were dropped.").arg(paths.size()));
        return;
    }
    // Any other file is tried as a map, as File > Open... with "Any file" would.
    OpenAsChosen(QFile::encodeName(paths.front()).toStdString());
}
