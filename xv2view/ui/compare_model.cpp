#include "xv2view/ui/compare_model.h"

#include "xv2view/ui/candidate_model.h"

namespace xv::xv2view {

using Kind = format::EntryChange::Kind;

void ChangesModel::show(std::shared_ptr<const Comparison> comparison) {
  beginResetModel();
  comparison_ = std::move(comparison);
  endResetModel();
}

int ChangesModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !comparison_) return 0;
  return static_cast<int>(comparison_->changes(kind_).size());
}

int ChangesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kind_ == Kind::changed ? 3 : 2;
}

QVariant ChangesModel::data(const QModelIndex& index, int role) const {
  if (!comparison_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
    return {};
  }
  const auto& changes = comparison_->changes(kind_);
  if (index.row() >= static_cast<int>(changes.size())) return {};
  const format::EntryChange& change = changes[static_cast<std::size_t>(index.row())];
  const auto old_record = comparison_->old_dictionary().view().record(change.old_record);
  const auto new_record = comparison_->new_dictionary().view().record(change.new_record);
  const auto& record = kind_ == Kind::removed ? old_record : new_record;
  if (!record) return {};
  switch (index.column()) {
    case 0:
      return from_cp1250(record->title);
    case 1:
      return from_cp1250(kind_ == Kind::changed && old_record ? old_record->text : record->text);
    default:
      return from_cp1250(record->text);
  }
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0:
      return tr("Title");
    case 1:
      return kind_ == Kind::changed ? tr("Old text") : tr("Text");
    default:
      return tr("New text");
  }
}

}  // namespace xv::xv2view
