/*
 * Each call reads the clock afresh and returns the text as bytes in the local 8-bit encoding.
 */
#include <QDate>
#include <QLocale>
#include <QTime>

#include "toolkit/controls.h"

std::string shortDateText() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toLocal8Bit().toStdString();
}

std::string timeOfDayText() {
  return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat).toLocal8Bit().toStdString();
}
