/*
 * Lays out a PQSheet as PDF pages or as page images, drawing with cairo. blocksOf turns the sheet
 * into a list of fixed-height blocks, each with a draw function. paginate places the blocks from
 * the top of a page down, opening a new page when a block would reach the footer or asks for one,
 * and repeats the table head above the first index-point row on each page. drawPage draws the
 * header, the placed blocks and the footer. writePdf, renderPage and pageCount all recompute the
 * same layout, so their page numbers agree.
 */
#include "formats/PQSheetDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>

namespace PQSheetDocument
{
namespace
{
// All sizes are in points; pages are laid out in these units and renderPage scales them to pixels.
constexpr double margin = 40.0;
constexpr double headerHeight = 44.0, footerHeight = 24.0;
constexpr double rowHeight = 15.0, lineHeight = 12.0, tableHeadHeight = 18.0;
constexpr double bodySize = 9.0, smallSize = 7.5, reportSize = 8.0;
const char* const sansFont = "Liberation Sans";
const char* const monoFont = "Liberation Mono";

struct Column
{
    const char* heading;
    double width;
};

// 515 points: the page between its margins.
const Column columns[] = { { "Track", 34 }, { "Index", 34 }, { "Start", 56 },  { "Length", 56 },
                           { "ISRC", 86 },  { "Flags", 52 }, { "Title", 112 }, { "Performer", 85 } };

using Draw = std::function<void (cairo_t*, double y)>;

// A piece of the sheet that stays on one page.
struct Block
{
    // Space the block takes on its page; draw receives the block's top edge.
    double height;
    Draw draw;
    // A run of table rows shares one table head per page.
    bool isTableRow = false;
    // Forces the block onto a fresh page unless the current page is still empty.
    bool startsPage = false;
};

struct Placed
{
    const Block* block;
    double y;
    // y is the block's top, already moved below the table head when one is drawn above it.
    bool tableHeadAbove;
};

using Page = std::vector<Placed>;

void setFont (cairo_t* cr, const char* face, double size, bool bold)
{
    cairo_select_font_face (cr, face, CAIRO_FONT_SLANT_NORMAL,
                            bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size (cr, size);
}

double widthOf (cairo_t* cr, const juce::String& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents (cr, text.toRawUTF8(), &extents);
    // Measured in the current font, so the font must be set before fitting or aligning text.
    return extents.x_advance;
}

// The text, shortened with an ellipsis until it fits the width (0: any width).
juce::String fitted (cairo_t* cr, const juce::String& text, double maxWidth)
{
    // Drops one character at a time until the text plus the ellipsis fits; if nothing fits, only
    // the ellipsis is drawn.
    if (maxWidth <= 0.0 || widthOf (cr, text) <= maxWidth)
        return text;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    auto shortened = text;
    while (shortened.isNotEmpty() && widthOf (cr, shortened + ellipsis) > maxWidth)
        shortened = shortened.dropLastCharacters (1);
    // trimEnd keeps a space from standing just before the ellipsis.
    return shortened.trimEnd() + ellipsis;
}

void show (cairo_t* cr, double x, double y, const juce::String& text, double maxWidth = 0.0)
{
    cairo_move_to (cr, x, y);
    cairo_show_text (cr, fitted (cr, text, maxWidth).toRawUTF8());
}

void showRight (cairo_t* cr, double right, double y, const juce::String& text)
{
    // Right-aligned text is not shortened.
    show (cr, right - widthOf (cr, text), y, text);
}

void rule (cairo_t* cr, double y, double width = 0.5)
{
    cairo_set_line_width (cr, width);
    cairo_move_to (cr, margin, y);
    cairo_line_to (cr, pageWidth - margin, y);
    cairo_stroke (cr);
}

juce::String twoDigits (int n) { return juce::String (n).paddedLeft ('0', 2); }

// Cells go to columns by position, so at most as many cells as columns. Each cell starts 2 pt
// inside its column and is cut 6 pt short of the column's width, leaving a 4 pt gap before the
// next column.
void drawCells (cairo_t* cr, double baseline, const juce::StringArray& cells)
{
    auto x = margin;
    for (int i = 0; i < cells.size(); ++i)
    {
        show (cr, x + 2.0, baseline, cells[i], columns[i].width - 6.0);
        x += columns[i].width;
    }
}

void drawTableHead (cairo_t* cr, double y)
{
    setFont (cr, sansFont, bodySize, true);
    juce::StringArray headings;
    for (const auto& column : columns)
        headings.add (column.heading);
    drawCells (cr, y + 12.0, headings);
    // The rule lies 2 pt above the bottom of the head's 18 pt, just above the first row.
    rule (cr, y + tableHeadHeight - 2.0, 0.8);
}

Block discBlock (const PQSheet& sheet)
{
    return { 96.0, [&sheet] (cairo_t* cr, double y)
             {
                 const std::pair<const char*, juce::String> fields[] = {
                     { "Title", sheet.title.isNotEmpty() ? sheet.title : "(none)" },
                     { "Performer", sheet.performer.isNotEmpty() ? sheet.performer : "(none)" },
                     { "MCN/UPC", sheet.mcn.isNotEmpty() ? sheet.mcn : "(none)" },
                     { "Tracks", juce::String (sheet.tracks) },
                     { "Total time", sheet.totalTime.toString() },
                     { "Master", sheet.masterName },
                 };
                 auto baseline = y + 12.0;
                 for (const auto& [label, value] : fields)
                 {
                     setFont (cr, sansFont, 10.0, true);
                     show (cr, margin, baseline, label);
                     setFont (cr, sansFont, 10.0, false);
                     show (cr, margin + 80.0, baseline, value, pageWidth - 2 * margin - 80.0);
                     baseline += 14.0;
                 }
             } };
}

Block rowBlock (const PQSheet::Row& row, bool shaded)
{
    return { rowHeight,
             [row, shaded] (cairo_t* cr, double y)
             {
                 // The grey fill changes the source colour, so black is set again before the text.
                 if (shaded)
                 {
                     cairo_set_source_rgb (cr, 0.93, 0.93, 0.93);
                     cairo_rectangle (cr, margin, y, pageWidth - 2 * margin, rowHeight);
                     cairo_fill (cr);
                     cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);
                 }
                 // Rows that start a track (index 1) are bold.
                 setFont (cr, sansFont, bodySize, row.index == 1);
                 drawCells (cr, y + 11.0,
                            { twoDigits (row.track), twoDigits (row.index), row.start.toString(), row.length.toString(),
                              row.isrc, row.flags, row.title, row.performer });
             },
             true };
}

Block headingBlock (const juce::String& text)
{
    return { 26.0, [text] (cairo_t* cr, double y)
             {
                 setFont (cr, sansFont, 11.0, true);
                 show (cr, margin, y + 20.0, text);
             } };
}

Block checksumBlock (const DDPChecksums::Line& line)
{
    return { lineHeight, [line] (cairo_t* cr, double y)
             {
                 setFont (cr, monoFont, smallSize + 0.5, false);
                 show (cr, margin, y + 9.0, line.digest + "  " + line.name, pageWidth - 2 * margin);
             } };
}

Block noteBlock (const juce::String& text)
{
    return { lineHeight, [text] (cairo_t* cr, double y)
             {
                 setFont (cr, sansFont, bodySize, false);
                 show (cr, margin, y + 9.0, text, pageWidth - 2 * margin);
             } };
}

// Lines in a fixed-width font, each broken at spaces to fit the page; what follows a break is
// indented under the text of its line.
std::vector<Block> wrappedLineBlocks (const juce::StringArray& lines, int indent)
{
    // Characters per line at 8 pt, where each glyph is 4.8 pt wide: 515 / 4.8 gives 107.
    const auto perLine = (int) ((pageWidth - 2 * margin) / (reportSize * 0.6)); // Liberation Mono: 0.6 em wide

    const auto lineBlock = [] (const juce::String& text) -> Block
    {
        return { lineHeight, [text] (cairo_t* cr, double y)
                 {
                     setFont (cr, monoFont, reportSize, false);
                     show (cr, margin, y + 9.0, text);
                 } };
    };

    std::vector<Block> blocks;
    for (const auto& line : lines)
    {
        auto rest = line;
        juce::String prefix;
        do
        {
            // Continuation lines lose the indent from their room; e.g. 107 - 29 leaves 78
            // characters.
            const auto room = perLine - prefix.length();
            auto piece = rest;
            if (piece.length() > room)
            {
                // Looks at room + 1 characters, so a space just past the room still allows a break
                // at the room's end.
                const auto space = piece.substring (0, room + 1).lastIndexOfChar (' ');
                // On a line's first piece, a break counts only past the indent, which keeps it out
                // of the leading columns; later pieces may break at any space after the first
                // character. With no usable space the text is cut hard at the room.
                piece = piece.substring (0, space > (prefix.isEmpty() ? indent : 0) ? space : room);
            }
            // Drops the space broken at, so the continuation does not start with a blank.
            rest = rest.substring (piece.length()).trimStart();
            blocks.push_back (lineBlock (prefix + piece.trimEnd()));
            prefix = juce::String::repeatedString (" ", indent);
        } while (rest.isNotEmpty());
    }
    return blocks;
}

// The preflight report, on a page of its own; a line's mark, place and time stand before its text.
std::vector<Block> preflightBlocks (const juce::StringArray& lines)
{
    // The empty, zero-height first block exists only to start a new page.
    std::vector<Block> blocks { { 0.0, [] (cairo_t*, double) {}, false, true }, headingBlock ("Preflight") };
    // The continuation indent of 29 places wrapped text under the report text, past the mark,
    // place and time.
    for (auto& block : wrappedLineBlocks (lines, 29))
        blocks.push_back (std::move (block));
    return blocks;
}

// Every CD-Text field in full, the table's columns being too narrow for long texts; a heading for
// each language block.
std::vector<Block> cdTextBlocks (const std::vector<PQSheet::CDTextField>& fields)
{
    // Owner and field are padded to 10 and 16 characters, so an indent of 26 puts wrapped text
    // under the field text.
    constexpr int ownerWidth = 10, fieldWidth = 16;
    std::vector<Block> blocks;
    for (size_t first = 0; first < fields.size();)
    {
        const auto number = fields[first].block;
        juce::StringArray lines;
        // Fields are grouped by runs of equal block numbers, so they must come block by block, as
        // cdTextOf gives them.
        for (; first < fields.size() && fields[first].block == number; ++first)
            lines.add (fields[first].owner.paddedRight (' ', ownerWidth)
                       + fields[first].field.paddedRight (' ', fieldWidth) + fields[first].text);

        blocks.push_back (
            headingBlock (number == 0 ? juce::String ("CD-Text") : "CD-Text block " + juce::String (number)));
        for (auto& block : wrappedLineBlocks (lines, ownerWidth + fieldWidth))
            blocks.push_back (std::move (block));
    }
    return blocks;
}

Block signatureBlock()
{
    return { 110.0, [] (cairo_t* cr, double y)
             {
                 setFont (cr, sansFont, bodySize, false);
                 // Customer and plant each get half of the width between the margins.
                 const double columnWidth = (pageWidth - 2 * margin) / 2.0;
                 const char* const parties[] = { "Customer", "Plant" };
                 for (int i = 0; i < 2; ++i)
                 {
                     const auto x = margin + i * columnWidth;
                     setFont (cr, sansFont, 10.0, true);
                     show (cr, x, y + 30.0, parties[i]);
                     setFont (cr, sansFont, bodySize, false);
                     auto lineY = y + 56.0;
                     for (const auto* label : { "Name", "Date", "Signature" })
                     {
                         show (cr, x, lineY, label);
                         cairo_set_line_width (cr, 0.5);
                         cairo_move_to (cr, x + 50.0, lineY + 1.0);
                         cairo_line_to (cr, x + columnWidth - 20.0, lineY + 1.0);
                         cairo_stroke (cr);
                         lineY += 20.0;
                     }
                 }
             } };
}

std::vector<Block> blocksOf (const PQSheet& sheet)
{
    std::vector<Block> blocks { discBlock (sheet), headingBlock ("Index points") };
    for (size_t i = 0; i < sheet.rows.size(); ++i)
        blocks.push_back (rowBlock (sheet.rows[i], i % 2 == 1));

    if (! sheet.cdText.empty())
        for (auto& block : cdTextBlocks (sheet.cdText))
            blocks.push_back (std::move (block));

    blocks.push_back (headingBlock ("MD5 checksums"));
    if (sheet.checksums.empty())
        blocks.push_back (noteBlock ("No checksum file: the master has not been written as a DDP image."));
    for (const auto& line : sheet.checksums)
        blocks.push_back (checksumBlock (line));

    blocks.push_back (headingBlock ("Client approval"));
    if (sheet.approval.isEmpty())
        blocks.push_back (noteBlock ("No approval of this master was recorded."));
    for (const auto& line : sheet.approval)
        blocks.push_back (noteBlock (line));

    blocks.push_back (signatureBlock());

    // The preflight comes last because its first block forces a new page.
    if (! sheet.preflight.isEmpty())
        for (auto& block : preflightBlocks (sheet.preflight))
            blocks.push_back (std::move (block));
    return blocks;
}

std::vector<Page> paginate (const std::vector<Block>& blocks)
{
    const auto top = margin + headerHeight, bottom = pageHeight - margin - footerHeight;
    std::vector<Page> pages (1);
    auto y = top;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& block = blocks[i];
        // A table row that directly follows another row on the same page needs no head of its own.
        const auto continuesTable = ! pages.back().empty() && pages.back().back().block->isTableRow;
        auto needsHead = block.isTableRow && ! continuesTable;
        // The head's height counts when deciding whether the block still fits.
        const auto full = y + block.height + (needsHead ? tableHeadHeight : 0.0) > bottom;
        // A page that is still empty is never left behind, so a block taller than the space is
        // placed anyway, and startsPage on an empty page opens no blank page.
        if ((full || block.startsPage) && ! pages.back().empty())
        {
            pages.emplace_back();
            y = top;
            // Any table row that begins a new page gets the head again.
            needsHead = block.isTableRow;
        }
        pages.back().push_back ({ &block, needsHead ? y + tableHeadHeight : y, needsHead });
        y += block.height + (needsHead ? tableHeadHeight : 0.0);
    }
    return pages;
}

void drawPage (cairo_t* cr, const PQSheet& sheet, const Page& page, int number, int count)
{
    cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);

    setFont (cr, sansFont, 18.0, true);
    // The header fills the top margin band; the footer's rule lies 12 pt above the bottom margin
    // line, on which its text stands.
    show (cr, margin, margin + 18.0, "PQ Sheet");
    setFont (cr, sansFont, smallSize, false);
    showRight (cr, pageWidth - margin, margin + 8.0, sheet.madeBy);
    showRight (cr, pageWidth - margin, margin + 18.0, sheet.date);
    rule (cr, margin + 28.0, 1.0);

    for (const auto& placed : page)
    {
        if (placed.tableHeadAbove)
            drawTableHead (cr, placed.y - tableHeadHeight);
        placed.block->draw (cr, placed.y);
    }

    setFont (cr, sansFont, smallSize, false);
    rule (cr, pageHeight - margin - 12.0);
    show (cr, margin, pageHeight - margin, sheet.title);
    showRight (cr, pageWidth - margin, pageHeight - margin,
               "Page " + juce::String (number) + " of " + juce::String (count));
}

// onlyPage is zero-based, and -1 draws every page. beginPage and endPage are called once for each
// page drawn, and the layout is worked out on every call.
void drawAll (const PQSheet& sheet, const std::function<cairo_t*()>& beginPage, const std::function<void()>& endPage,
              int onlyPage = -1)
{
    const auto blocks = blocksOf (sheet);
    const auto pages = paginate (blocks);
    for (int i = 0; i < (int) pages.size(); ++i)
    {
        if (onlyPage >= 0 && i != onlyPage)
            continue;
        drawPage (beginPage(), sheet, pages[(size_t) i], i + 1, (int) pages.size());
        endPage();
    }
}
} // namespace

int pageCount (const PQSheet& sheet)
{
    const auto blocks = blocksOf (sheet);
    // Lays out the blocks exactly as drawing does, so the count matches the pages written.
    return (int) paginate (blocks).size();
}

bool writePdf (const PQSheet& sheet, const juce::File& file)
{
    // Cairo keeps an error on the surface, so a single status check after finish covers every
    // drawing call.
    auto* surface = cairo_pdf_surface_create (file.getFullPathName().toRawUTF8(), pageWidth, pageHeight);
    cairo_pdf_surface_set_metadata (surface, CAIRO_PDF_METADATA_TITLE, ("PQ Sheet " + sheet.title).toRawUTF8());
    cairo_pdf_surface_set_metadata (surface, CAIRO_PDF_METADATA_CREATOR, sheet.madeBy.toRawUTF8());
    auto* cr = cairo_create (surface);

    drawAll (
        sheet, [cr] { return cr; }, [cr] { cairo_show_page (cr); });

    cairo_destroy (cr);
    cairo_surface_finish (surface);
    const auto ok = cairo_surface_status (surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy (surface);

    // A PDF that failed to write is deleted rather than left incomplete.
    if (! ok)
        file.deleteFile();
    return ok;
}

// page is zero-based. The white fill comes before the scale and covers the whole image, and the
// scale lets every drawing call work in points.
juce::Image renderPage (const PQSheet& sheet, int page, double scale)
{
    const auto width = juce::roundToInt (pageWidth * scale), height = juce::roundToInt (pageHeight * scale);
    auto* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
    auto* cr = cairo_create (surface);
    cairo_set_source_rgb (cr, 1.0, 1.0, 1.0);
    cairo_paint (cr);
    cairo_scale (cr, scale, scale);

    drawAll (
        sheet, [cr] { return cr; }, [] {}, page);
    cairo_destroy (cr);
    // The surface is flushed so its pixel data is complete before it is read.
    cairo_surface_flush (surface);

    // Both hold premultiplied ARGB in native 32-bit words.
    juce::Image image (juce::Image::ARGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto* source = cairo_image_surface_get_data (surface);
        const auto stride = cairo_image_surface_get_stride (surface);
        for (int y = 0; y < height; ++y)
            std::memcpy (pixels.getLinePointer (y), source + y * stride, (size_t) width * 4);
    }
    cairo_surface_destroy (surface);
    return image;
}
} // namespace PQSheetDocument
