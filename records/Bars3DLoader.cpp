#include "records/Bars3D.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace lb {

namespace {

struct Module {
    QString folder; // empty: the program's own
    bool tried = false;
    Bars3DFactory factory = nullptr;
};

Module &module()
{
    static Module m;
    return m;
}

// A fixed name in the program's folder, never a path from settings or input.
Bars3DFactory load(const QString &folder)
{
    const QString file = folder + QStringLiteral("/lbbars3d.so");
    if (!QFileInfo::exists(file))
        return nullptr;
    // Never unloaded: the widgets it made may outlive any one window.
    QLibrary library(file);
    if (!library.load()) {
        qWarning("3-D-Ansicht nicht geladen: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    const auto factory = reinterpret_cast<Bars3DFactory>(library.resolve(Bars3DFactoryName));
    if (!factory)
        qWarning("3-D-Ansicht nicht geladen: %s", qPrintable(library.errorString()));
    return factory;
}

} // namespace

bool Bars3DLoads()
{
    Module &m = module();
    if (!m.tried) {
        m.tried = true;
        m.factory = load(m.folder.isEmpty() ? QCoreApplication::applicationDirPath() : m.folder);
    }
    return m.factory != nullptr;
}

std::unique_ptr<Bars3D> CreateBars3D()
{
    if (!Bars3DLoads())
        return nullptr;
    Module &m = module();
    std::unique_ptr<Bars3D> bars(m.factory(Bars3DInterface));
    if (!bars) {
        qWarning("3-D-Ansicht nicht geladen: das Modul passt nicht zu diesem Programm");
        m.factory = nullptr; // said once
    }
    return bars;
}

void SetBars3DFolder(const QString &folder)
{
    Module &m = module();
    if (folder == m.folder)
        return;
    m = Module{folder};
}

} // namespace lb
