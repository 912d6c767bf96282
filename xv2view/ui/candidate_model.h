// The candidate list of the phone as a Qt list model: one row per entry, in
// the phone's order, showing the title (and, for a prefix list, its keys).
#pragma once

#include <QAbstractListModel>

#include "xv2view/core/phone.h"

namespace xv::xv2view {

class CandidateModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit CandidateModel(const Phone& phone, QObject* parent = nullptr)
      : QAbstractListModel(parent), phone_(phone) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The phone's list changed.
  void reload();

 private:
  const Phone& phone_;
};

// A Windows-1250 string from the file as text for the screen.
QString from_cp1250(std::string_view bytes);

}  // namespace xv::xv2view
