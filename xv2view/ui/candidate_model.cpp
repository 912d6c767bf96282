#include "xv2view/ui/candidate_model.h"

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::xv2view {

QString from_cp1250(std::string_view bytes) {
  std::string utf8;
  cp1250_to_utf8(bytes, utf8);
  return QString::fromStdString(utf8);
}

int CandidateModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(phone_.candidates().size());
}

QVariant CandidateModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const format::IndexRecord& entry = phone_.candidates()[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    QString text = from_cp1250(entry.title);
    if (phone_.prefix()) {
      const auto digits = format::title_digits(entry.title);
      if (digits)
        text += QStringLiteral("   [") + QString::fromStdString(format::keys_from_digits(*digits)) +
                QLatin1Char(']');
    }
    return text;
  }
  if (role == Qt::ToolTipRole) return tr("record %1").arg(entry.record_number);
  return {};
}

void CandidateModel::reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace xv::xv2view
