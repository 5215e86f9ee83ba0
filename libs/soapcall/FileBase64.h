#pragma once

#include <QString>

// A file's whole content as Base64 text, the form in which the services receive files.
class FileBase64
{
public:
    // "" when the file cannot be read; ok, when given, tells that case from an empty file.
    static QString encode(const QString &path, bool *ok = nullptr);
};
