#pragma once
// The customer subsystem's side of the entry points that other subsystems call through core/app/Globals.h
// and core/app/Pickers.h; RegisterCustomerWindows fills them in.
#include "core/app/Globals.h"
#include "core/app/Pickers.h"

namespace lb::customers {

int OpenCustomerKdNr();
bool ArticleDataAvailable();
bool PickArticle(ArticleChoice *out, QWidget *owner);
bool PickCustomer(int presetKdNr, CustomerChoice *out, QWidget *parent);
bool PickContact(int kdNr, QString *partner, QWidget *parent);
bool PickTodo(int kdNr, int *todoId, QWidget *parent);

} // namespace lb::customers
