// A table widget over a core table: the core table is the store, the view only shows it.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "controls.h"

namespace qv::ui {

// Rows and columns 1 and up of the core table; row 0 and column 0 are the headers.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TStringGrid& grid, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void RowCountChanged(int oldRows, int newRows);
    void StateChanged();

private:
    TStringGrid& grid_;
};

class GridView : public QTableView {
public:
    GridView(TStringGrid& grid, int rowHeight, QWidget* parent);
    GridModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyState();

    TStringGrid& grid_;
    GridModel* model_;
};

}  // namespace qv::ui
