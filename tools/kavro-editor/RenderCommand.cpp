/*
 * Turns a render request into a PNG file, or into a status and a message that say why not. The
 * request's texts are checked before the exam is loaded, and the renderer is asked for last, so
 * wrong use is reported as such even in a build without one.
 */
#include "RenderCommand.h"

#include "texts/Cp1251.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace kavro::editor {

namespace {

// Free functions have no tr() of their own; the "main" context is the one main.cpp uses too.
QString Tr(const char* text) {
    return QCoreApplication::translate("main", text);
}

} // namespace

RenderOutcome RenderPage(const RenderRequest& request, PagePreview* renderer) {
    const std::optional<PageId> page = ParsePageId(request.Page);
    if (!page)
        return {2, Tr("--page must be title, instructions or question:N")};
    const std::optional<QSize> screen = ParseScreenSize(request.Screen);
    if (!screen)
        return {2, Tr("--screen must be WIDTHxHEIGHT, such as 1024x768")};
    if (request.Out.isEmpty())
        return {2, Tr("--render needs --out PAGE.png")};
    LoadedDocument loaded;
    try {
        loaded = LoadExamDocument(request.File);
    } catch (const std::exception& e) {
        return {2, Tr("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(request.File), FromCp1251(e.what()))};
    }
    // Questions count from 0: with three, question:2 is the last and question:3 is refused.
    if (page->Page == PageId::Kind::Question && page->Question >= static_cast<int>(loaded.Document.Questions.size()))
        return {1, Tr("the exam has no question %1 (its questions are 0 to %2)")
                       .arg(page->Question)
                       .arg(loaded.Document.Questions.size() - 1)};
    if (!renderer)
        return {1, Tr("this build has no page renderer; no page was written")};
    const QImage image = renderer->Render(loaded.Document, request.File, *page, *screen);
    if (image.isNull() || !image.save(request.Out, "PNG"))
        return {1, Tr("%1 cannot be written").arg(QDir::toNativeSeparators(request.Out))};
    return {};
}

} // namespace kavro::editor
