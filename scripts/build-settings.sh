# Sourced by the scripts that build or run tests, so that one setting serves them all:
#   $jobs       parallel jobs: TQ_JOBS, else the number of usable cores (2 under taskset -c 0,1)
#   ${werror[@]} -DTQ_WERROR=ON or OFF for each configure step when TQ_WERROR is set (CI sets
#               ON); nothing otherwise, so a build directory keeps its own choice
jobs=${TQ_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "TQ_JOBS must be a whole number of jobs above 0, not \"$TQ_JOBS\"" >&2
  exit 2
fi
werror=()
case ${TQ_WERROR-} in
  "") ;;
  ON | OFF) werror=("-DTQ_WERROR=$TQ_WERROR") ;;
  *) echo "TQ_WERROR must be ON or OFF, not \"$TQ_WERROR\"" >&2; exit 2 ;;
esac
