#pragma once

// The About page: logo, product name, copyright, brand and release version
// above a fixed product description. It shows the same with or without
// controllers and talks to nothing.

#include <QWidget>

class AboutTab : public QWidget
{
    Q_OBJECT
public:
    explicit AboutTab(QWidget* parent = nullptr);
};
