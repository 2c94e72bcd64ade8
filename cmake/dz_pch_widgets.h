// Widget headers most windows and window tests include: compiled once per target.
#pragma once
#ifdef __cplusplus
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#endif
