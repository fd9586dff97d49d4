#pragma once

#include "core/platform/printer_link.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "features/common/column_page.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CompanyContext;

// "Receipt Printer": the shop picks its Bluetooth receipt printer among the devices paired with this
// computer, sets the paper width and prints a test ticket. Every choice is a company setting written at
// once ("thermal_printer_mac", "thermal_printer_name", "thermal_paper_width"); the screen follows the watched
// settings map. The paired devices are read when the screen opens and on refresh.
class ThermalPrinterScreen : public ColumnPage
{
    Q_OBJECT
public:
    // `settings` is the map as the window holds it now, shown until the watched one arrives.
    explicit ThermalPrinterScreen(CompanyContext &context, QWidget *parent = nullptr);
    ~ThermalPrinterScreen() override;

    void scan();
    void chooseDevice(const ThermalPrinterDevice &device);
    void choosePaperWidth(const QString &width);
    void forgetPrinter();
    void sendTestTicket();

signals:
    void backRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSettings(const SettingsMap &settings);
    void showState();
    void showDevices();
    void save(const QString &key, const QString &value);
    QString rememberedAddress() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
