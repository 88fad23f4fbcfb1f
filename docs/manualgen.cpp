// Renders the manual's Markdown pages to HTML and writes the Qt help project that qhelpgenerator
// turns into the help collection.
//
//   manualgen CMARK_GFM OUT_DIR PAGE.md...
//
// Each page goes through cmark-gfm (tables, autolinks) and is wrapped into a page of its own with
// the manual's style sheet and links to the previous, the next and the contents page. Before
// rendering, every heading gets an anchor named from its text ("E4 Input scale efficiency" gives
// "e4-input-scale-efficiency"), links to another page's ".md" become links to its ".html", and
// pictures beside the manual's folder ("../name.png") are copied into OUT_DIR/images. The help
// project "effsuite.qhp" lists every page, a table of contents of the headings of levels 1 to 3,
// and an index: every heading of levels 2 and 3, and the words of the comment lines
// `<!-- index: WORD; WORD -->`, which point at the heading above them. "effsuite.qhcp" makes the
// collection that registers the manual.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct THeading {
  int level = 0;
  std::string text;
  std::string anchor;
};

struct TKeyword {
  std::string name;
  std::string ref;
};

struct TPage {
  std::string source;  // the Markdown file
  std::string html;    // its file name in OUT_DIR
  std::string title;
  std::vector<THeading> headings;
  std::string markdown;  // prepared for cmark-gfm
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The heading's text as a reader sees it: without the Markdown code and emphasis marks.
std::string PlainText(const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != '`' && c != '*') plain.push_back(c);
  return plain;
}

std::string Slug(const std::string& text) {
  std::string slug;
  for (unsigned char c : PlainText(text)) {
    if (std::isalnum(c)) {
      slug.push_back(static_cast<char>(std::tolower(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "section" : slug;
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Anchors before the headings, the index comments collected; fenced code is left as it is.
void Prepare(TPage& page, const std::string& text, std::vector<TKeyword>& keywords) {
  std::istringstream in(text);
  std::ostringstream out;
  std::set<std::string> used;
  std::string line;
  bool in_code = false;
  std::string current_ref = page.html;
  const std::string index_start = "<!-- index:";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (!in_code && line.rfind("#", 0) == 0) {
      size_t level = line.find_first_not_of('#');
      if (level != std::string::npos && level <= 6 && line[level] == ' ') {
        THeading heading{static_cast<int>(level), PlainText(Trim(line.substr(level))), ""};
        std::string anchor = Slug(heading.text);
        for (int k = 2; used.count(anchor) > 0; ++k) anchor = Slug(heading.text) + "-" + std::to_string(k);
        used.insert(anchor);
        heading.anchor = anchor;
        if (page.title.empty() && heading.level == 1) page.title = heading.text;
        current_ref = page.html + "#" + anchor;
        if (heading.level == 2 || heading.level == 3) keywords.push_back({heading.text, current_ref});
        page.headings.push_back(heading);
        out << "<a id=\"" << anchor << "\"></a>\n\n";
      }
    } else if (!in_code && line.rfind(index_start, 0) == 0) {
      const size_t end = line.find("-->");
      std::istringstream words(line.substr(index_start.size(), end - index_start.size()));
      std::string word;
      while (std::getline(words, word, ';'))
        if (!Trim(word).empty()) keywords.push_back({Trim(word), current_ref});
    }
    out << line << '\n';
  }
  if (page.title.empty()) page.title = page.html;
  page.markdown = out.str();
}

std::string RunCmark(const std::string& cmark, const std::string& markdown, const fs::path& scratch) {
  WriteFile(scratch, markdown);
  const std::string command = "'" + cmark + "' --unsafe --extension table --extension autolink "
                              "--extension strikethrough '" + scratch.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + cmark);
  std::string html;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) html.append(buffer, got);
  if (pclose(pipe) != 0) throw std::runtime_error(cmark + " failed on " + scratch.string());
  return html;
}

// Links to pages ("x.md", "x.md#a") become links to their HTML; pictures from "../" are copied
// into images/.
std::string FixLinks(std::string html, const fs::path& source_dir, const fs::path& out_dir,
                     std::set<std::string>& images) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t href = html.find("href=\"", at), src = html.find("src=\"", at);
    const size_t next = std::min(href, src);
    if (next == std::string::npos) break;
    const size_t start = html.find('"', next) + 1;
    const size_t end = html.find('"', start);
    std::string target = html.substr(start, end - start);
    if (next == href && target.find("://") == std::string::npos) {
      const size_t md = target.find(".md");
      if (md != std::string::npos && (md + 3 == target.size() || target[md + 3] == '#'))
        target.replace(md, 3, ".html");
    } else if (next == src && target.rfind("../", 0) == 0) {
      const fs::path picture = source_dir / target;
      const std::string name = fs::path(target).filename().string();
      // A picture not made yet (the screenshots come from the built windows) is left out.
      if (fs::exists(picture)) {
        fs::create_directories(out_dir / "images");
        fs::copy_file(picture, out_dir / "images" / name, fs::copy_options::overwrite_existing);
        images.insert("images/" + name);
      } else {
        std::cerr << "manualgen: warning: no picture " << picture.string() << "\n";
      }
      target = "images/" + name;
    }
    out += html.substr(at, start - at) + target;
    at = end;
  }
  return out + html.substr(at);
}

std::string Navigation(const std::vector<TPage>& pages, size_t k) {
  std::string nav = "<p class=\"nav\">";
  if (k > 0) nav += "<a href=\"" + pages[k - 1].html + "\">Previous: " + EscapeXml(pages[k - 1].title) + "</a> | ";
  nav += "<a href=\"" + pages[0].html + "\">Contents</a>";
  if (k + 1 < pages.size())
    nav += " | <a href=\"" + pages[k + 1].html + "\">Next: " + EscapeXml(pages[k + 1].title) + "</a>";
  return nav + "</p>\n";
}

const char* const kStyle = R"CSS(body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
code, pre { font-family: monospace; }
pre { background: #f4f4f4; padding: 0.5em; border: 1px solid #ddd; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; text-align: left; }
th { background: #eee; }
p.nav { font-size: smaller; border-bottom: 1px solid #ccc; padding-bottom: 0.3em; }
img { max-width: 100%; }
)CSS";

void WriteHelpProject(const fs::path& out_dir, const std::vector<TPage>& pages,
                      const std::vector<TKeyword>& keywords, const std::set<std::string>& images) {
  std::ostringstream qhp;
  qhp << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QtHelpProject version=\"1.0\">\n"
      << "  <namespace>org.effsuite.manual</namespace>\n  <virtualFolder>doc</virtualFolder>\n"
      << "  <filterSection>\n    <toc>\n";
  // The contents: the first page holds the others; each page its headings of levels 2 and 3.
  qhp << "      <section title=\"" << EscapeXml(pages[0].title) << "\" ref=\"" << pages[0].html << "\">\n";
  for (const TPage& page : pages) {
    if (&page != &pages[0])
      qhp << "        <section title=\"" << EscapeXml(page.title) << "\" ref=\"" << page.html << "\">\n";
    int open = 0;
    for (const THeading& heading : page.headings) {
      if (heading.level < 2 || heading.level > 3) continue;
      const int depth = heading.level - 1;
      while (open >= depth) {
        qhp << "          </section>\n";
        --open;
      }
      while (open < depth - 1) {  // a level 3 heading without a level 2 one above it
        qhp << "          <section title=\"" << EscapeXml(page.title) << "\" ref=\"" << page.html << "\">\n";
        ++open;
      }
      qhp << "          <section title=\"" << EscapeXml(heading.text) << "\" ref=\"" << page.html
          << "#" << heading.anchor << "\">\n";
      ++open;
    }
    for (; open > 0; --open) qhp << "          </section>\n";
    if (&page != &pages[0]) qhp << "        </section>\n";
  }
  qhp << "      </section>\n    </toc>\n    <keywords>\n";
  for (const TKeyword& keyword : keywords)
    qhp << "      <keyword name=\"" << EscapeXml(keyword.name) << "\" ref=\"" << keyword.ref << "\"/>\n";
  qhp << "    </keywords>\n    <files>\n      <file>manual.css</file>\n";
  for (const TPage& page : pages) qhp << "      <file>" << page.html << "</file>\n";
  for (const std::string& image : images) qhp << "      <file>" << image << "</file>\n";
  qhp << "    </files>\n  </filterSection>\n</QtHelpProject>\n";
  WriteFile(out_dir / "effsuite.qhp", qhp.str());

  WriteFile(out_dir / "effsuite.qhcp",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<QHelpCollectionProject version=\"1.0\">\n  <docFiles>\n    <generate>\n"
            "      <file>\n        <input>effsuite.qhp</input>\n        <output>effsuite.qch</output>\n"
            "      </file>\n    </generate>\n    <register>\n      <file>effsuite.qch</file>\n"
            "    </register>\n  </docFiles>\n</QHelpCollectionProject>\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: manualgen CMARK_GFM OUT_DIR PAGE.md...\n";
    return 2;
  }
  try {
    const std::string cmark = argv[1];
    const fs::path out_dir = argv[2];
    fs::create_directories(out_dir);
    std::vector<TPage> pages;
    std::vector<TKeyword> keywords;
    std::vector<std::string> texts;
    for (int a = 3; a < argc; ++a) {
      TPage page;
      page.source = argv[a];
      page.html = fs::path(argv[a]).stem().string() + ".html";
      Prepare(page, ReadFile(argv[a]), keywords);
      pages.push_back(page);
    }
    std::set<std::string> images;
    const fs::path scratch = out_dir / "page.md.tmp";
    for (size_t k = 0; k < pages.size(); ++k) {
      const TPage& page = pages[k];
      const std::string body = FixLinks(RunCmark(cmark, page.markdown, scratch),
                                        fs::path(page.source).parent_path(), out_dir, images);
      WriteFile(out_dir / page.html,
                "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    EscapeXml(page.title) +
                    "</title>\n<link rel=\"stylesheet\" href=\"manual.css\">\n</head>\n<body>\n" +
                    Navigation(pages, k) + body + Navigation(pages, k) + "</body>\n</html>\n");
    }
    fs::remove(scratch);
    WriteFile(out_dir / "manual.css", kStyle);
    WriteHelpProject(out_dir, pages, keywords, images);
  } catch (const std::exception& error) {
    std::cerr << "manualgen: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
