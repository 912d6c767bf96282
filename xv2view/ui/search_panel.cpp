#include "xv2view/ui/search_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace xv::xv2view {

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent),
      mode_(new QComboBox(this)),
      box_(new QLineEdit(this)),
      answer_(new QLabel(this)),
      matches_(new QListWidget(this)) {
  mode_->setObjectName(QStringLiteral("searchMode"));
  mode_->addItem(tr("Find a word"));
  mode_->addItem(tr("Find in texts"));
  box_->setObjectName(QStringLiteral("searchBox"));
  box_->setPlaceholderText(tr("Find a word (Ctrl+F)"));
  box_->setClearButtonEnabled(true);
  answer_->setObjectName(QStringLiteral("searchAnswer"));
  answer_->setWordWrap(true);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  matches_->setObjectName(QStringLiteral("textMatches"));
  matches_->setMaximumHeight(110);
  matches_->hide();
  auto* find = new QPushButton(tr("Find"), this);
  find->setObjectName(QStringLiteral("findButton"));

  auto* row = new QHBoxLayout;
  row->addWidget(mode_);
  row->addWidget(box_, 1);
  row->addWidget(find);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(row);
  layout->addWidget(answer_);
  layout->addWidget(matches_);

  const auto request = [this] {
    if (mode() == Mode::texts)
      emit textSearchRequested(box_->text());
    else
      emit findRequested(box_->text());
  };
  connect(box_, &QLineEdit::returnPressed, this, request);
  connect(find, &QPushButton::clicked, this, request);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this] {
    box_->setPlaceholderText(mode() == Mode::texts ? tr("Find in the texts (Ctrl+Shift+F)")
                                                   : tr("Find a word (Ctrl+F)"));
    showAnswer({});
    showMatches({});
  });
  connect(matches_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit matchChosen(item->data(Qt::UserRole).toUInt()); });
  connect(matches_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { emit matchChosen(item->data(Qt::UserRole).toUInt()); });
}

SearchPanel::Mode SearchPanel::mode() const {
  return mode_->currentIndex() == 1 ? Mode::texts : Mode::word;
}

void SearchPanel::setMode(Mode mode) { mode_->setCurrentIndex(mode == Mode::texts ? 1 : 0); }

void SearchPanel::showAnswer(const QString& answer) { answer_->setText(answer); }

void SearchPanel::showMatches(const std::vector<std::pair<std::uint32_t, QString>>& matches) {
  matches_->clear();
  for (const auto& [record, title] : matches) {
    auto* item = new QListWidgetItem(tr("%1 (record %2)").arg(title).arg(record), matches_);
    item->setData(Qt::UserRole, record);
  }
  matches_->setVisible(!matches.empty());
}

void SearchPanel::clear() {
  box_->clear();
  showAnswer({});
  showMatches({});
}

}  // namespace xv::xv2view
