#include "xv2view/ui/search_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace xv::xv2view {

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent), box_(new QLineEdit(this)), answer_(new QLabel(this)) {
  box_->setObjectName(QStringLiteral("searchBox"));
  box_->setPlaceholderText(tr("Find a word (Ctrl+F)"));
  box_->setClearButtonEnabled(true);
  answer_->setObjectName(QStringLiteral("searchAnswer"));
  answer_->setWordWrap(true);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* find = new QPushButton(tr("Find"), this);
  find->setObjectName(QStringLiteral("findButton"));

  auto* row = new QHBoxLayout;
  row->addWidget(box_, 1);
  row->addWidget(find);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(row);
  layout->addWidget(answer_);

  const auto request = [this] { emit findRequested(box_->text()); };
  connect(box_, &QLineEdit::returnPressed, this, request);
  connect(find, &QPushButton::clicked, this, request);
}

void SearchPanel::showAnswer(const QString& answer) { answer_->setText(answer); }

}  // namespace xv::xv2view
