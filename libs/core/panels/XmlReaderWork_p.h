#pragma once

#include <QString>

#include <atomic>

// Whether Qt's XML reader (QXmlStreamReader) reads a document's text in time and memory in
// proportion to it, read once before the reader: the reader pays for a start tag whole before
// it reports it, and some of its work is not linear.
// - It compares each attribute of a tag with every one before it, and looks each prefix up
//   through every namespace declaration in scope: a tag may hold at most maxAttributes, and at
//   most maxAttributes declarations may be in scope.
// - It looks every element up in every attribute declaration of the internal subset: at most
//   maxAttributes default declarations, and no parameter entity's reference (one brings
//   declarations of any number). The start tags' attributes, the default values declared for
//   them counted, come to at most one for every 2 characters (and maxAttributes more), which
//   no attributes written out pass.
// - It makes one text of all the references to entities in a row, each up to 4,096
//   characters: those of the declared entities, nested ones reckoned through, may expand to at
//   most four characters for each of the text's and 1 Mi more.
// Reads the text as a well-formed document reads; anything else it may refuse, for the reader
// refuses it too. Linear; stops once cancelled.
class XmlReaderWork
{
public:
    static bool bounded(const QString &text, int maxAttributes, const std::atomic_bool &cancelled);
};
