/*
 * ReadTs streams the XML, remembering the last context name it saw. Each message element appends a
 * TsMessage, and the following source and translation fill in that last message. WriteTs writes
 * the messages back, starting a new context element whenever the context changes from one message
 * to the next. Only these four fields survive a round trip; other elements and attributes are
 * dropped.
 */
#pragma once
// Qt Linguist's .ts files as the tests read and write them: the messages with
// their context, source, translation and state.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>
#include <vector>

namespace l10n::test {

struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type; // empty when finished, else "unfinished", "vanished", "obsolete"
};

inline std::vector<TsMessage> ReadTs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<TsMessage> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Elements are matched by name at any depth. A source or translation seen before any
        // message element is ignored.
        const auto name = xml.name();
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            messages.push_back({context, {}, {}, {}});
        } else if (name == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (name == u"translation" && !messages.empty()) {
            // The type attribute must be read before readElementText, which moves the reader past
            // the start element that holds it.
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            messages.back().translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        throw std::runtime_error(path.toStdString() + ": " + xml.errorString().toStdString());
    return messages;
}

// Writes the messages grouped by context, in their order.
inline void WriteTs(const QString& path, const QString& language,
                    const std::vector<TsMessage>& messages) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    xml.writeAttribute(QStringLiteral("language"), language);
    QString context;
    bool open = false;
    for (const TsMessage& message : messages) {
        // A context that comes back after another one gets a new context element: messages in
        // contexts A, B, A produce three. The open flag handles a first message whose context is
        // empty and so equals the initial value of context.
        if (!open || message.context != context) {
            if (open)
                xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("context"));
            xml.writeTextElement(QStringLiteral("name"), message.context);
            context = message.context;
            open = true;
        }
        xml.writeStartElement(QStringLiteral("message"));
        xml.writeTextElement(QStringLiteral("source"), message.source);
        xml.writeStartElement(QStringLiteral("translation"));
        // An empty type writes no attribute, which marks the message as finished.
        if (!message.type.isEmpty())
            xml.writeAttribute(QStringLiteral("type"), message.type);
        xml.writeCharacters(message.translation);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // writeEndDocument closes the last open context element and the TS element.
    xml.writeEndDocument();
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace l10n::test
