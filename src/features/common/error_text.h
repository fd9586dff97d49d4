#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <exception>

// The one place where a failure becomes the text a user sees. Every screen that catches an exception (or
// gets one from a finished future) passes it here with what it was doing; the text starts with that
// action's fixed prefix ("Could not save: ") and never carries a record, change-set, SQL or hash text:
// field rule failures become field messages ("Name: 60 characters at most"), database failures a plain
// sentence, and any other text only when it reads as a sentence meant for people.
enum class FailedAction
{
    save,
    remove,
    signIn,
    load,
    checkKey,
    openCompany,
    createCompany,
    renameCompany,
    deleteCompany,
    readCompanies,
    prepareBooks,
    print,
    share,
    cancel,
    exportFile,
    buildPdf,
};

// "Could not save: " and the like; openCompany takes the company's name as `subject`.
QString failurePrefix(FailedAction action, const QString &subject = {});

// The prefix followed by the safe description of `error`.
QString errorText(FailedAction action, std::exception_ptr error, const QString &subject = {});
QString errorText(FailedAction action, const std::exception &error, const QString &subject = {});

// The safe description alone, without a prefix.
QString describeFailure(std::exception_ptr error);

// A broken field rule worded for the form: `field` is the record field ("displayName"), `text` the message
// shown under it, with the field's caption in front ("Name: 60 characters at most").
struct FieldMessage
{
    QString field;
    QString text;
};
// The field messages `error` carries (empty when it is not a field rule failure). `captions` maps record
// fields to the captions the form shows; a field without one is named from its record name.
QList<FieldMessage> fieldMessages(std::exception_ptr error, const QHash<QString, QString> &captions = {});

// True when the database refused a delete because other rows still name the record.
bool isStillReferenced(std::exception_ptr error);

// The text shown when a write waits too long behind another window's.
extern const QString kBusyBooksText;
