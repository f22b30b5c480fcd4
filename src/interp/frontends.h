// Front ends of the dispatched commands: the parameter template shown when a command is
// typed bare, its guards and qualifier-dependent field limits, then the call of the
// command routine and the interpreter settings it updates. Each takes the command line,
// which it may rewrite; 0 (also after a guard's warning or an unanswered prompt) or 1.
#pragma once

#include <string>

// The PNG viewer window is shown: set and cleared by the PNG command, read by DIGITIZE,
// which works only on a displayed PNG drawing.
struct PngViewer {
    bool png_file_open = false;
};
constinit inline PngViewer png_viewer;

int three_d_plot_front_end(std::string& line);  // 3DPLOT
int autoscale_front_end(std::string& line);
int bestfit_front_end(std::string& line);
int bin_front_end(std::string& line);
int bin2d_front_end(std::string& line);
int call_front_end(std::string& line);
int contour_front_end(std::string& line);
int copy_front_end(std::string& line);
int density_front_end(std::string& line);
int destroy_front_end(std::string& line);
int digitize_front_end(std::string& line);
int display_front_end(std::string& line);
int ellipse_front_end(std::string& line);
int filter_front_end(std::string& line);
int figure_front_end(std::string& line);
int fit_front_end(std::string& line);
int fmin_front_end(std::string& line);
int fzero_front_end(std::string& line);
int graph_front_end(std::string& line);
int generate_front_end(std::string& line);
int get_front_end(std::string& line);
int grid_front_end(std::string& line);

int hardcopy_front_end(std::string& line);
int input_front_end(std::string& line);
int inquire_front_end(std::string& line);
int label_front_end(std::string& line);
int legend_front_end(std::string& line);
int line_front_end(std::string& line);
int list_front_end(std::string& line);
int minuit_front_end(std::string& line);
int show_front_end(std::string& line);
int peak_front_end(std::string& line);
int plottext_front_end(std::string& line);
int polygon_front_end(std::string& line);
int pick_front_end(std::string& line);
int piegraph_front_end(std::string& line);
int read_front_end(std::string& line);
int rebin_front_end(std::string& line);
int rename_front_end(std::string& line);
int resize_front_end(std::string& line);
int restore_front_end(std::string& line);
int save_front_end(std::string& line);
int scales_front_end(std::string& line);
int set_front_end(std::string& line);
int slices_front_end(std::string& line);
int sort_front_end(std::string& line);
int statistics_front_end(std::string& line);
int surface_front_end(std::string& line);
int text_front_end(std::string& line);
int tile_front_end(std::string& line);
int tlen_front_end(std::string& line);
int teqs_front_end(std::string& line);
int transform_front_end(std::string& line);
int unique_front_end(std::string& line);
int volume_front_end(std::string& line);
int write_front_end(std::string& line);
int window_front_end(std::string& line);
int scalar_front_end(std::string& line);
int vector_front_end(std::string& line);
int matrix_front_end(std::string& line);
int world_front_end(std::string& line);
int zerolines_front_end(std::string& line);

// The templates that READ and WRITE show when typed bare, chosen from the qualifiers of
// field 1 (exposed for tests).
std::string read_parameter_template();
std::string write_parameter_template();
