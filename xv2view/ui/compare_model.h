// The changes of one kind (added, removed or changed entries) of a
// comparison as a Qt table: title and text, or title, old and new text.
#pragma once

#include <QAbstractTableModel>

#include <memory>

#include "xv2view/core/comparison.h"

namespace xv::xv2view {

class ChangesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ChangesModel(format::EntryChange::Kind kind, QObject* parent = nullptr)
      : QAbstractTableModel(parent), kind_(kind) {}

  // The comparison to show (nullptr: none).
  void show(std::shared_ptr<const Comparison> comparison);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  format::EntryChange::Kind kind_;
  std::shared_ptr<const Comparison> comparison_;
};

}  // namespace xv::xv2view
