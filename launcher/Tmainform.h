#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class CVersionIniManager;

namespace Halvern {

// The launcher's hidden main form. Creating it does the launcher's whole job:
// run a handed-over installer and wait for it, then start the product, the
// data-update-kit updater, the data tool or the successor tool.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    void FormCreate(QObject *sender);

    bool IsProductTarget(const CVersionIniManager *file) const;
    void DetectProductEdition();
    QString GetEdition() const { return edition; }

    void LaunchProductMode();
    void StartProduct();
    void LaunchToolMode(bool afterSuccessor);
    QString SuccessorToolPath() const;
    bool IsSuccessorInstalled() const;
    void CreateNextOffFlag();

    QString GetAppDir() const { return appDir; }

private:
    void RunInstaller();
    QString InstallDir() const;
    void Start(const QString &program);

    std::unique_ptr<CVersionIniManager> manager;
    QString appDir;
    QString edition;
};

// True when a running process's executable file name equals `exeName` exactly.
bool IsExeRunning(const QString &exeName);

} // namespace Halvern
